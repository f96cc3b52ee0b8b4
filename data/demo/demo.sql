-- Demo data set: the Money file of the Martin household, as the Money reader would export it.
-- Runs after schema.sql (the tables) and ends with the _export table, which marks the export
-- complete. Amounts are in ten-thousandths of the currency unit (-45.50 is -455000); dates are
-- OLE dates (days since 1899-12-30: 38353 is 1 January 2005), the time of day as a fraction.
BEGIN;

-- Currencies: the household lives in euros, has a US account and a UK account.
-- Swiss francs are known to Money but used nowhere, so the migration leaves them out.
INSERT INTO CRNC (hcrnc, szName, lcid, szIsoCode, szSymbol, fHidden) VALUES
  (1, 'Euro',            1036, 'EUR', '€',   0),
  (2, 'Dollar US',       1033, 'USD', '$',   0),
  (3, 'Livre sterling',  2057, 'GBP', '£',   0),
  (4, 'Franc suisse',    4108, 'CHF', 'CHF', 1);

-- Exchange rates: one unit of "from" is worth "rate" units of "to".
INSERT INTO CRNC_EXCHG (hcrncFrom, hcrncTo, rate, dt, fHist) VALUES
  (2, 1, 0.7701, 38355.0, 1),   -- USD -> EUR, 3 Jan 2005 (history)
  (2, 1, 0.8412, 38717.0, 0),   -- USD -> EUR, 31 Dec 2005
  (3, 1, 1.4603, 38717.0, 0),   -- GBP -> EUR, 31 Dec 2005
  (1, 3, 0.6848, 38717.0, 0);   -- EUR -> GBP, 31 Dec 2005

-- Banks.
INSERT INTO FI (hfi, szFull, fHidden, mComment, mActiveStmtURL) VALUES
  (1, 'Banque Populaire du Nord', 0, 'Agence de Lille centre', 'https://www.example.fr/releves'),
  (2, 'Bank of Boston',           0, NULL, NULL),
  (3, 'Barclays',                 0, NULL, NULL);

-- Accounts: at 5 is a portfolio, whose cash sits in the account named by hacctRel.
INSERT INTO ACCT (hacct, ast, at, szFull, hacctRel, amtLimit, amtOpen, dtOpen, fFavorite, fClosed,
                  mComment, hfi, hcrnc) VALUES
  (1, 0, 0, 'Compte joint',          NULL, -5000000, 12500000, 38353.0, 1, 0, 'Compte principal', 1, 1),
  (2, 0, 1, 'Livret A',              NULL, NULL,     30000000, 38353.0, 0, 0, NULL,               1, 1),
  (3, 0, 0, 'Checking Boston',       NULL, NULL,      8000000, 38353.0, 1, 0, 'Séjours aux USA',  2, 2),
  (4, 0, 0, 'Current account',       NULL, NULL,      2500000, 38353.0, 0, 0, NULL,               3, 3),
  (5, 0, 5, 'PEA',                   6,    NULL,            0, 38353.0, 1, 0, 'Plan d''épargne en actions', 1, 1),
  (6, 0, 0, 'Compte espèces PEA',    NULL, NULL,     15000000, 38353.0, 0, 0, NULL,               1, 1),
  (7, 0, 0, 'Ancien compte',         NULL, NULL,            0, 38353.0, 0, 1, 'Clôturé en 2004',  1, 1);

-- Extra classifications: a transaction carries a Projets value in lHcls1, a Personnes value in lHcls2.
INSERT INTO CT (hct, szFull, fldTrn, ctid) VALUES
  (1, 'Projets',   0, 1),
  (2, 'Personnes', 0, 2);

-- Categories (hct 0) under the two roots, then the values of the two classifications.
INSERT INTO CAT (hcat, hct, nLevel, hcatParent, szFull, mComment, lConcept) VALUES
  (1,  0, 0, NULL, 'REVENUS',      NULL, 0),
  (2,  0, 0, NULL, 'DÉPENSES',     NULL, 0),
  (3,  0, 1, 1,    'Salaire',      'Salaires nets', 0),
  (4,  0, 1, 1,    'Intérêts',     NULL, 0),
  (5,  0, 1, 1,    'Dividendes',   NULL, 0),
  (10, 0, 1, 2,    'Alimentation', NULL, 0),
  (11, 0, 1, 2,    'Logement',     NULL, 0),
  (12, 0, 2, 11,   'Loyer',        NULL, 0),
  (13, 0, 2, 11,   'Électricité',  NULL, 0),
  (14, 0, 1, 2,    'Loisirs',      NULL, 0),
  (15, 0, 2, 14,   'Divers',       NULL, 0),
  (16, 0, 1, 2,    'Voiture',      NULL, 0),
  (17, 0, 2, 16,   'Divers',       'Même nom que sous Loisirs', 0),
  (18, 0, 1, 2,    'Impôts',       NULL, 0),
  (30, 1, 0, NULL, 'Vacances 2005',   NULL, 0),
  (31, 1, 0, NULL, 'Travaux cuisine', NULL, 0),
  (40, 2, 0, NULL, 'Paul',            NULL, 0),
  (41, 2, 0, NULL, 'Julie',           NULL, 0);

-- Payees; the last one is named by no transaction.
INSERT INTO PAY (hpay, szFull, mComment, mBankId, mBranchId, mAcctNum) VALUES
  (1, 'Acme France',            'Employeur de Paul', '30007', '00011', '12345678901'),
  (2, 'Carrefour',              NULL, NULL, NULL, NULL),
  (3, 'EDF',                    NULL, NULL, NULL, NULL),
  (4, 'Agence Immo du Centre',  NULL, NULL, NULL, NULL),
  (5, 'Trésor Public',          NULL, NULL, NULL, NULL),
  (6, 'Whole Foods Market',     NULL, NULL, NULL, NULL),
  (7, 'Tesco',                  NULL, NULL, NULL, NULL),
  (8, 'Cinéma Gaumont',         NULL, NULL, NULL, NULL),
  (9, 'Garage des Alpes',       NULL, NULL, NULL, NULL),
  (10, 'Plombier Dupuis',       NULL, NULL, NULL, NULL);

-- Securities and their prices.
INSERT INTO SEC (hsec, szFull, szSymbol, mComment, sct, hcrnc) VALUES
  (1, 'TotalEnergies SE', 'TTE',  'Action française', 1, 1),
  (2, 'Microsoft Corp',   'MSFT', NULL,               1, 2);
INSERT INTO SP (hsp, hsec, dt, dPrice) VALUES
  (1, 1, 38355.0, 171.20),
  (2, 1, 38442.0, 180.50),
  (3, 1, 38717.0, 197.80),
  (4, 2, 38355.0, 26.74),
  (5, 2, 38717.0, 26.15),
  (6, 2, 38518.0, NULL);     -- a quote without a price

-- Transactions. amt is negative for money leaving the account; cs 2 is reconciled; grftt 0x100
-- marks a void transaction, 0x2 a transfer line; frq -1 is an ordinary (not scheduled) entry.
INSERT INTO TRN (htrn, hacct, hacctLink, dt, cs, hsec, amt, szId, hcat, frq, mMemo, grftt, act, cFrqInst,
                 lHcrncUser, amtUser, lHcls1, lHcls2, hbillHead, lHpay) VALUES
  -- Salaries, reconciled.
  (100, 1, NULL, 38380.0, 2, NULL, 28500000, NULL, 3, -1, 'Salaire janvier', 0, NULL, NULL, 1, 28500000, NULL, 40, NULL, 1),
  (101, 1, NULL, 38411.0, 2, NULL, 28500000, NULL, 3, -1, 'Salaire février', 0, NULL, NULL, 1, 28500000, NULL, 40, NULL, 1),
  (102, 1, NULL, 38442.0, 0, NULL, 28500000, NULL, 3, -1, 'Salaire mars',    0, NULL, NULL, 1, 28500000, NULL, 40, NULL, 1),
  -- Everyday spending, with a cheque number and classification values.
  (110, 1, NULL, 38357.4375, 2, NULL, -1234500, '0001234', 10, -1, 'Courses de la semaine', 0, NULL, NULL, 1, -1234500, NULL, 41, NULL, 2),
  (111, 1, NULL, 38395.0, 0, NULL, -874000, NULL, 13, -1, 'Facture bimestrielle', 0, NULL, NULL, 1, -874000, NULL, NULL, NULL, 3),
  (112, 1, NULL, 38423.0, 0, NULL, -185000, NULL, 15, -1, 'Séance du samedi', 0, NULL, NULL, 1, -185000, 30, NULL, NULL, 8),
  (113, 1, NULL, 38426.0, 0, NULL, -12500000, NULL, 18, -1, 'Impôt sur le revenu', 0, NULL, NULL, 1, -12500000, NULL, NULL, NULL, 5),
  -- A void cheque: kept by Money, cancelled in the dossier.
  (114, 1, NULL, 38431.0, 2, NULL, -4500000, '0001235', 17, -1, 'Chèque annulé', 256, NULL, NULL, 1, -4500000, NULL, NULL, NULL, 9),
  -- A split purchase: the parent (120) and its two lines (121, 122).
  (120, 1, NULL, 38416.0, 0, NULL, -2000000, NULL, NULL, -1, 'Hypermarché', 0, NULL, NULL, 1, -2000000, NULL, NULL, NULL, 2),
  (121, 1, NULL, 38416.0, 0, NULL, -1500000, NULL, 10, -1, 'Alimentation', 0, NULL, NULL, 1, -1500000, NULL, NULL, NULL, 0),
  (122, 1, NULL, 38416.0, 0, NULL, -500000,  NULL, 15, -1, 'Jeux pour Julie', 0, NULL, NULL, 1, -500000, 31, 41, NULL, 0),
  -- Transfers: to the savings account, and from euros to dollars (two currencies, two amounts).
  (130, 1, 2, 38388.0, 2, NULL, -5000000, NULL, NULL, -1, 'Épargne mensuelle', 2, NULL, NULL, 1, -5000000, NULL, NULL, NULL, 0),
  (131, 2, 1, 38388.0, 2, NULL, 5000000,  NULL, NULL, -1, 'Épargne mensuelle', 2, NULL, NULL, 1, 5000000, NULL, NULL, NULL, 0),
  (132, 1, 3, 38447.0, 0, NULL, -10000000, NULL, NULL, -1, 'Change pour voyage', 2, NULL, NULL, 1, -10000000, 30, NULL, NULL, 0),
  (133, 3, 1, 38447.0, 0, NULL, 12950000,  NULL, NULL, -1, 'Change pour voyage', 2, NULL, NULL, 2, 12950000, 30, NULL, NULL, 0),
  -- Spending abroad, in the accounts' own currencies.
  (140, 3, NULL, 38457.0, 0, NULL, -852000, NULL, 10, -1, 'Groceries', 0, NULL, NULL, 2, -852000, 30, NULL, NULL, 6),
  (141, 4, NULL, 38474.0, 0, NULL, -421000, NULL, 10, -1, 'Weekly shop', 0, NULL, NULL, 3, -421000, NULL, NULL, NULL, 7),
  -- Interest on the savings account.
  (150, 2, NULL, 38717.0, 0, NULL, 675000, NULL, 4, -1, 'Intérêts 2005', 0, NULL, NULL, 1, 675000, NULL, NULL, NULL, 0),
  -- The rent: the scheduled model (frq 3, monthly) and the two payments it produced.
  (160, 1, NULL, 38447.0, 0, NULL, -8500000, NULL, 12, 3, 'Loyer', 0, NULL, 1.0, 1, -8500000, NULL, NULL, 1, 4),
  (161, 1, NULL, 38357.0, 2, NULL, -8500000, NULL, 12, -1, 'Loyer janvier', 0, NULL, NULL, 1, -8500000, NULL, NULL, 1, 4),
  (162, 1, NULL, 38388.0, 2, NULL, -8500000, NULL, 12, -1, 'Loyer février', 0, NULL, NULL, 1, -8500000, NULL, NULL, 1, 4),
  -- Investments in the PEA, cash from its cash account: a purchase, a sale, a dividend.
  (170, 5, 6, 38442.0, 2, 1, -18095000, NULL, NULL, -1, 'Achat TotalEnergies', 0, 1, NULL, 1, -18095000, NULL, NULL, NULL, 0),
  (171, 5, 6, 38716.0, 0, 1, 9845000,  NULL, NULL, -1, 'Vente partielle',     0, 2, NULL, 1, 9845000, NULL, NULL, NULL, 0),
  (172, 5, 6, 38518.0, 0, 1, 540000,   NULL, 5,    -1, 'Dividende',           0, 3, NULL, 1, 540000, NULL, NULL, NULL, 0);

INSERT INTO TRN_SPLIT (htrn, htrnParent, iSplit) VALUES
  (121, 120, 0),
  (122, 120, 1);

INSERT INTO TRN_XFER (htrnFrom, htrnLink) VALUES
  (130, 131),
  (132, 133);

INSERT INTO TRN_INV (htrn, dPrice, qty, amtCmn) VALUES
  (170, 180.50, 10.0, 45000),
  (171, 197.80,  5.0, 45000);

-- The rent series 1: its first bill still has instances to come (cInstMax -1: no end) and the
-- latest bill is due on 5 April 2005; the series runs until 1 January 2200 (no end date).
INSERT INTO BILL (hbill, st, frq, cFrqInst, dt, iinstNextUnpaid, dtMax, cInstMax, hbillHead, iinst, lHtrn) VALUES
  (1, 0, 3, 1.0, 38357.0, 2, 109575.0, -1, 1, 0, 160),
  (2, 0, 3, 1.0, 38447.0, 2, 109575.0, -1, 1, 2, 160);

-- Written last by the exporter: the export is complete.
CREATE TABLE "_export" ("key" TEXT NOT NULL, "value" TEXT);
INSERT INTO "_export" ("key", "value") VALUES
  ('source', 'Martin.mny'),
  ('layout', '2008'),
  ('tables', '14'),
  ('exporter', 'demo.sql');

COMMIT;
