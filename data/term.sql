-- term.db: report records to the tax directorate, fixed-width text fields.
CREATE TABLE tdd_spr (
  tdd_id INTEGER PRIMARY KEY AUTOINCREMENT,
  id1 TEXT, dan_nmb TEXT, egn TEXT, bulst TEXT,
  id2 TEXT, name_f TEXT, town_f TEXT, adres_f TEXT, uprav TEXT,
  id3 TEXT, obekt TEXT, town_o TEXT, adres_o TEXT, tel_o TEXT,
  id4 TEXT, tdd_f TEXT,
  id5 TEXT, model TEXT, cru TEXT,
  id6 TEXT, benz TEXT,
  id7 TEXT, nmb_sv TEXT, data_sv TEXT,
  id8 TEXT, nmb_fu TEXT, nmb_fp TEXT,
  id9 TEXT, name_s TEXT, town_s TEXT, adres_s TEXT, tel_s TEXT,
  id10 TEXT, tehn TEXT,
  id11 TEXT, data_svid TEXT, data_dog TEXT, data_prekr TEXT, prekr_p TEXT,
  id12 TEXT, nmb_dog TEXT, data_start TEXT, data_end TEXT,
  data_log TEXT,
  tx1 TEXT
);
