program Primechaniya;
{$APPTYPE CONSOLE}
{$IFDEF DEBUG} {$R+} {$ENDIF}
(*$I-*)

{ Фигурные скобки:
  комментарий на две строки }
(* Круглые скобки со звёздочкой,
   тоже на несколько строк *)
// Двойная косая черта до конца строки

var
  Kod: Integer; { после кода } // и ещё один
  (* внутри (* не вкладывается *) Flag: Boolean;
  Del: Integer; // здесь { ничего не открывает
  Ssylka: ^Integer; (**) Pusto: Byte; {}

begin
  Kod := 10 div 3 (* частное *) + 10 mod 3;
  Flag := Kod <> 0; // {$IFDEF} в строчном комментарии
  { // внутри фигурных } Writeln(Kod / 2);
  {**}(*{*)
end.
