program Obryv;
begin
  S := 'строка без конца
  Writeln(S);
  S := 'и в последней строке тоже