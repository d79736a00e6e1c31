-- maint.db: VAT invoices, one issued invoice per row (fnmb is its number).
CREATE TABLE facturi (
  fnmb INTEGER PRIMARY KEY AUTOINCREMENT,
  data TEXT,
  firma TEXT,
  dannbr TEXT,
  adress TEXT,
  bulst TEXT,
  mol TEXT,
  poz1 TEXT, poz2 TEXT, poz3 TEXT, poz4 TEXT, poz5 TEXT, poz6 TEXT, poz7 TEXT, poz8 TEXT, poz9 TEXT,
  ime1 TEXT, ime2 TEXT, ime3 TEXT, ime4 TEXT, ime5 TEXT, ime6 TEXT, ime7 TEXT, ime8 TEXT, ime9 TEXT,
  br1 TEXT, br2 TEXT, br3 TEXT, br4 TEXT, br5 TEXT, br6 TEXT, br7 TEXT, br8 TEXT, br9 TEXT,
  kol1 TEXT, kol2 TEXT, kol3 TEXT, kol4 TEXT, kol5 TEXT, kol6 TEXT, kol7 TEXT, kol8 TEXT, kol9 TEXT,
  edpr1 TEXT, edpr2 TEXT, edpr3 TEXT, edpr4 TEXT, edpr5 TEXT, edpr6 TEXT, edpr7 TEXT, edpr8 TEXT, edpr9 TEXT,
  st1 TEXT, st2 TEXT, st3 TEXT, st4 TEXT, st5 TEXT, st6 TEXT, st7 TEXT, st8 TEXT, st9 TEXT,
  neto TEXT,
  dds TEXT,
  alll TEXT,
  broi1 INTEGER NOT NULL DEFAULT 0,
  nar1 INTEGER NOT NULL DEFAULT 0,
  slov1 TEXT,
  mol2 TEXT,
  poluch2 TEXT,
  poluch TEXT,
  oso1 TEXT,
  oso2 TEXT,
  dnumb TEXT
);
-- A small index, so that counting the rows reads it instead of the whole table.
CREATE INDEX facturi_nar1 ON facturi (nar1);
