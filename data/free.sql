-- free.db: Tedora's firm record (serv, one row, shipped) and its report
-- records stored as the eleven finished lines of the report file (tdd_spr).
CREATE TABLE serv (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Ime_Firma TEXT,
  Adres_Firma TEXT,
  Adres_Obekt TEXT,
  Dan_Number TEXT,
  bulst TEXT,
  Phone TEXT
);
INSERT INTO serv (Ime_Firma, Adres_Firma, Adres_Obekt, Dan_Number, bulst, Phone) VALUES (' ', ' ', ' ', ' ', ' ', ' ');
CREATE TABLE tdd_spr (
  tdd_id INTEGER PRIMARY KEY AUTOINCREMENT,
  id1 TEXT, id2 TEXT, id3 TEXT, id4 TEXT, id5 TEXT, id6 TEXT,
  id7 TEXT, id8 TEXT, id9 TEXT, id10 TEXT, id11 TEXT,
  data_log TEXT
);
