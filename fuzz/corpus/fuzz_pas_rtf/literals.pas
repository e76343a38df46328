program Stroki;

const
  Pustaya = '';
  Kavychka = '''';
  Fraza = 'Он сказал: ''Привет!''';
  Perevod = #13#10;
  Tab = #9'после табуляции'#$09;
  Skobki = '{не комментарий} (* и это *) // тоже';
  Slesh = 'C:\Temp\';
  Chislo = 42;
  Drob = 3.14;
  Poryadok = 1.5E-3;
  Bolshoe = 2e10;
  Shestn = $FF;
  Maska = $DeadBeef;
  Minus = -7;

var
  Massiv: array[0..$0F] of Char;
  Adres: Pointer;

begin
  Massiv[0] := 'A';
  Adres := @Massiv;
  if Chislo >= 10 then Writeln(Fraza, Perevod);
end.
