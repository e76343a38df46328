// Переводы строк: CR LF, потом LF, потом одиночный CR
program Perevody;
begin
  { комментарий
    на три
    строки }
  Writeln('строка');end.