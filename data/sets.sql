-- sets.db: dossier lines (dosie) and the firm's settings (FirmSettings, one row).
CREATE TABLE dosie (
  nmbr INTEGER PRIMARY KEY AUTOINCREMENT,
  datain TEXT,
  hourin TEXT,
  remont TEXT,
  dataend TEXT,
  hourend TEXT,
  dataout TEXT,
  hourout TEXT,
  dognmbr TEXT,
  servnmbr TEXT
);
CREATE TABLE FirmSettings (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  FirmName TEXT, CertNumbers TEXT, InvoiceIssuer TEXT, Technician1 TEXT, Technician2 TEXT,
  ServicePhone TEXT, TechnicianPhone TEXT, ServiceContactPhones TEXT, ContractPhones TEXT,
  FirmAddress TEXT, ServiceAddress TEXT, FirmTown TEXT, ServiceHead TEXT, FirmTaxNo TEXT,
  FirmBulstat TEXT, FirmMol TEXT, FirmBankCode TEXT, FirmNameDoc TEXT, FirmBank TEXT,
  FirmBankAccount TEXT, TddTown TEXT, VatBank TEXT, VatAccount TEXT, VatBankCode TEXT
);
-- The saved periods: one row, shipped with the file (report period spr1/spr2,
-- contract-list period exp1/exp2).
CREATE TABLE Path (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  spr1 TEXT,
  spr2 TEXT,
  exp1 TEXT,
  exp2 TEXT
);
INSERT INTO Path DEFAULT VALUES;
-- The contracts of the last contract list, copied unchanged in list order
-- (rebuilt from empty by each list). Number is the contract's, not a key.
CREATE TABLE Expired (
  Number INTEGER,
  Data TEXT,
  Data_Fisk TEXT,
  Variantt TEXT,
  End_Data TEXT,
  Model TEXT,
  Number_EKA TEXT,
  Number_FP TEXT,
  Ime_Obekt TEXT,
  Adres_Obekt TEXT,
  Dan_Sl TEXT,
  Dan_Number TEXT,
  Phone TEXT,
  Ime_Firma TEXT,
  Adres_Firma TEXT,
  phyn INTEGER,
  mol TEXT,
  bulst TEXT,
  poluch TEXT,
  oso TEXT,
  yn1 INTEGER,
  yn2 INTEGER,
  yn3 INTEGER,
  tx1 TEXT,
  tx2 TEXT,
  tx3 TEXT,
  tx4 TEXT,
  tx5 TEXT,
  tx6 TEXT
);
-- The scratch list of the devices fiscalised in the report period: the rows of
-- the last rebuild, latest fiscalisation first. Number is the contract's key,
-- Data_Fisk its stored text; table order (id) is list order.
CREATE TABLE Spravka (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  Number INTEGER,
  Data_Fisk TEXT,
  Model TEXT,
  Number_EKA TEXT,
  Number_FP TEXT,
  Ime_Obekt TEXT,
  Adres_Obekt TEXT,
  Dan_Sl TEXT,
  Dan_Number TEXT,
  Ime_Firma TEXT,
  Adres_Firma TEXT
);
