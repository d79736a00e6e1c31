-- list.db: device models with their approval certificate number and date.
CREATE TABLE models (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  model TEXT,
  svid_nmb TEXT,
  svid_data TEXT
);
