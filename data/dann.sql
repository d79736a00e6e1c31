-- dann.db: tax directorates (models: name and address) and technicians (serv).
CREATE TABLE models (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  model TEXT,
  svid_nmb TEXT
);
CREATE TABLE serv (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  serv TEXT
);
