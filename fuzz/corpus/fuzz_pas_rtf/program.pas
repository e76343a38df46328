program P;
{ a comment } begin x := $1F + 2; end.
