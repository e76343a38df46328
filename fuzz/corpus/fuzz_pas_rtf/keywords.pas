unit Kladovaya;

interface

uses
  SysUtils, Classes;

type
  // Полка с банками: счётчик и имя.
  TPolka = class(TObject)
  private
    FSchet: Integer;
    FImya: string;
    procedure SetSchet(const Value: Integer);
  protected
    function Pustaya: Boolean; virtual;
  public
    constructor Create(const AImya: string);
    destructor Destroy; override;
    property Schet: Integer read FSchet write SetSchet default 0;
    property Imya: string read FImya stored False;
  end;

  TCvet = (cvKrasny, cvZeleny, cvSiny);
  TCveta = set of TCvet;
  TTochka = record
    X, Y: Double;
  end;

implementation

constructor TPolka.Create(const AImya: string);
begin
  inherited Create;
  FImya := AImya;
end;

destructor TPolka.Destroy;
begin
  Inherited;
end;

procedure TPolka.SetSchet(const Value: Integer);
var
  I: Integer;
begin
  if (Value >= 0) and not Pustaya then
    FSchet := Value
  else
    raise EArgumentException.Create('Отрицательный счёт');
  for I := 1 to Value do
    case I mod 3 of
      0: Continue;
    else
      Break;
    end;
  try
    while FSchet > 100 do FSchet := FSchet div 2;
    repeat Dec(FSchet) until FSchet < 50;
  finally
    FImya := FImya + '!';
  end;
end;

function TPolka.Pustaya: Boolean;
begin
  Result := (FSchet = 0) or (FImya = '') xor Assigned(nil);
end;

function Sdvig(A: Cardinal): Cardinal; register;
asm
  shl eax, 1  { влево на один разряд }
end;

END.
