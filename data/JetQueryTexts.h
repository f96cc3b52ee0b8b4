// The Jet query texts the report and the mapping stages run on the exported Money database,
// one constant per query, each line of the text ending in a line break. Named parameters
// (":htrn") are bound as integers by SourceQuery; the texts run through TranslateJet unchanged.
#pragma once

namespace fvd {

// The transaction of a reject or warning line.
inline constexpr const char* kQTRNrej =
    "select\n"
    "*\n"
    "from TRN\n"
    "where htrn=:htrn\n";

// Its account.
inline constexpr const char* kQACCTrej =
    "select\n"
    "*\n"
    "from ACCT\n"
    "where hacct=:hacct\n";

// Its payee.
inline constexpr const char* kQPAYrej =
    "select\n"
    "*\n"
    "from PAY\n"
    "where hpay=:hpay\n";

// Currencies that a transaction, an account or an exchange rate refers to.
inline constexpr const char* kQCRNC =
    "select\n"
    "   c.hcrnc, c.szName, c.szIsoCode, c.fHidden\n"
    "from\n"
    "  CRNC as c\n"
    "where\n"
    "  exists (select 1 from TRN as t where t.lHcrncUser = c.hcrnc)\n"
    "  or\n"
    "  exists (select 1 from ACCT as a where a.hcrnc = c.hcrnc)\n"
    "  or\n"
    "  exists (select 1 from CRNC_EXCHG as x where x.hcrncFrom = c.hcrnc or x.hcrncTo = c.hcrnc)\n";

// One currency by handle.
inline constexpr const char* kQRechCRNC =
    "select * from CRNC where hcrnc=:hcrnc \n";

// The handles of the income and expense roots.
inline constexpr const char* kQCatRecDep =
    "select\n"
    "  sum(iif(szFull = 'REVENUS', hcat, 0)) as hCatRec,\n"
    "  sum(iif(szFull <> 'REVENUS', hcat, 0)) as hCatDep\n"
    "from \n"
    "  CAT \n"
    "where \n"
    "  hct=0 \n"
    "  and szFull in ('REVENUS', 'DÉPENSES')\n";

// The parent of a category.
inline constexpr const char* kQCAT =
    "select\n"
    "  hcatparent\n"
    "from \n"
    "  CAT \n"
    "where \n"
    "  hct=0 \n"
    "  and hcat=:hcat\n";

// Payees that at least one transaction names.
inline constexpr const char* kQPay =
    "select * from PAY \n"
    "where hpay in (select lHpay from TRN)\n";

// Bank transactions: in an account, no security, not a split line, no transfer.
inline constexpr const char* kQTRN =
    "select \n"
    "   t.htrn, t.hacct, t.hacctLink, t.dt, t.cs, t.amt, t.hcat, t.grftt, t.szId,\n"
    "   t.mMemo, t.lHcrncUser, t.amtUser, t.lHpay, t.hsec, t.frq, t.cFrqInst,\n"
    "   t.lHcls1, t.lHcls2\n"
    "from \n"
    "  TRN t\n"
    "where \n"
    "   ( t.hacct > 0 )\n"
    "   and ( t.hsec is null or t.hsec = 0) \n"
    "   and not exists (select 1 from TRN_SPLIT ts where ts.htrn = t.htrn)\n"
    "   and not exists (select 1 from TRN_XFER tx where tx.htrnFrom = t.htrn or tx.htrnLink = t.htrn)\n"
    "order by \n"
    "   t.htrn\n";

// The lines of a split transaction, in line order.
inline constexpr const char* kQTRNdetails =
    "select \n"
    "   t.htrn, t.hacct, t.hacctLink, t.dt, t.cs, t.amt, t.hcat, t.grftt, t.szId,\n"
    "   t.mMemo, t.lHcrncUser, t.amtUser, t.lHpay, t.hsec, s.iSplit,\n"
    "   t.lHcls1, t.lHcls2\n"
    "from \n"
    "   TRN as t,\n"
    "   TRN_SPLIT as s\n"
    "where\n"
    "   s.htrnParent = :htrn\n"
    "   and t.htrn = s.htrn\n"
    "order \n"
    "   by s.iSplit\n";

// One payee by handle.
inline constexpr const char* kQRechPay =
    "select * from PAY where hpay=:hpay\n";

// Transfers, one row per pair, debit side _d and credit side _c.
inline constexpr const char* kQTRNv =
    "select \n"
    "   iif(t1.amt <= 0, t1.htrn, t2.htrn) as htrn_d, \n"
    "   iif(t1.amt <= 0, t1.hacct, t2.hacct) as hacct_d, \n"
    "   iif(t1.amt <= 0, t1.dt, t2.dt) as dt_d, \n"
    "   iif(t1.amt <= 0, t1.cs, t2.cs) as cs_d, \n"
    "   iif(t1.amt <= 0, t1.amt, t2.amt) as amt_d, \n"
    "   iif(t1.amt <= 0, t1.szId, t2.szId) as szId_d, \n"
    "   iif(t1.amt <= 0, t1.mMemo, t2.mMemo) as mMemo_d, \n"
    "   iif(t1.amt <= 0, t1.lHcrncUser, t2.lHcrncUser) as lHcrncUser_d, \n"
    "   iif(t1.amt <= 0, t1.amtUser, t2.amtUser) as amtUser_d, \n"
    "   iif(t1.amt <= 0, t1.lHpay, t2.lHpay) as lHpay_d, \n"
    "   iif(t1.amt <= 0, t1.hsec, t2.hsec) as hsec_d,   \n"
    "   iif(t1.amt <= 0, t1.frq, t2.frq) as frq_d,\n"
    "   iif(t1.amt <= 0, t1.grftt, t2.grftt) as grftt_d,\n"
    "   iif(t1.amt <= 0, t1.cFrqInst, t2.cFrqInst) as cFrqInst_d,\n"
    "   iif(t1.amt > 0, t1.htrn, t2.htrn) as htrn_c, \n"
    "   iif(t1.amt > 0, t1.hacct, t2.hacct) as hacct_c, \n"
    "   iif(t1.amt > 0, t1.dt, t2.dt) as dt_c, \n"
    "   iif(t1.amt > 0, t1.cs, t2.cs) as cs_c, \n"
    "   iif(t1.amt > 0, t1.amt, t2.amt) as amt_c, \n"
    "   iif(t1.amt > 0, t1.szId, t2.szId) as szId_c, \n"
    "   iif(t1.amt > 0, t1.mMemo, t2.mMemo) as mMemo_c, \n"
    "   iif(t1.amt > 0, t1.lHcrncUser, t2.lHcrncUser) as lHcrncUser_c, \n"
    "   iif(t1.amt > 0, t1.amtUser, t2.amtUser) as amtUser_c, \n"
    "   iif(t1.amt > 0, t1.lHpay, t2.lHpay) as lHpay_c, \n"
    "   iif(t1.amt > 0, t1.hsec, t2.hsec) as hsec_c,\n"
    "   iif(t1.amt > 0, t1.frq, t2.frq) as frq_c,\n"
    "   iif(t1.amt > 0, t1.cFrqInst, t2.cFrqInst) as cFrqInst_c,\n"
    "   iif(t1.amt > 0, t1.grftt, t2.grftt) as grftt_c\n"
    "from \n"
    "  TRN as t1,\n"
    "  TRN as t2,\n"
    "  TRN_XFER as x\n"
    "where \n"
    "   t1.htrn = x.htrnFrom \n"
    "   and t2.htrn = x.htrnLink\n"
    "   and t1.hacct > 0 and t2.hacct > 0 and ( t1.hsec is null or t1.hsec = 0 ) and ( t2.hsec is null or t2.hsec = 0 )  \n"
    "   and not exists ( select 1 from TRN_SPLIT ts where ts.htrn = x.htrnFrom or ts.htrn = x.htrnLink ) \n"
    "order by x.htrnFrom\n";

// Active schedules: the latest bill of each live series, with the date of its last transaction.
inline constexpr const char* kQBILL =
    "select\n"
    " (select max(t2.dt) from trn t2 where t2.hbillhead = b1.hbillhead) as dtdernech,\n"
    " b1.*\n"
    "from\n"
    "  bill b1\n"
    "where\n"
    "  b1.hbill = (select max(b2.hbill) from bill b2 where b2.hbillhead = b1.hbillhead)\n"
    "  and (select iinstnextunpaid < cinstmax or cinstmax < 0 from bill b3 where b3.hbill = (select min(b4.hbill) from bill b4 where b4.hbillhead = b3.hbillhead) and b3.hbillhead = b1.hbillhead)\n"
    "  and ((select iif(max(t2.dt) is null,0,max(t2.dt)) from trn t2 where t2.hbillhead = b1.hbillhead) < b1.dtMax)\n"
    "  and b1.dt < b1.dtMax\n";

// Investment transactions, with or without TRN_INV details.
inline constexpr const char* kQTRNt =
    "select \n"
    "   t.htrn, t.hacct, t.hacctLink, t.dt, t.cs, t.amt, t.hcat, t.grftt, t.szId,\n"
    "   t.mMemo, t.lHcrncUser, t.amtUser, t.lHpay, t.hsec, t.act, t.frq, t.cFrqInst, \n"
    "   i.dPrice, i.qty, i.amtCmn\n"
    "from \n"
    "   TRN_INV as i,\n"
    "   TRN as t\n"
    "where \n"
    "   (t.htrn = i.htrn) \n"
    "UNION\n"
    "select\n"
    "   t2.htrn, t2.hacct, t2.hacctLink, t2.dt, t2.cs, t2.amt, t2.hcat, t2.grftt, t2.szId,\n"
    "   t2.mMemo, t2.lHcrncUser, t2.amtUser, t2.lHpay, t2.hsec, t2.act, t2.frq, t2.cFrqInst, \n"
    "   0 as dPrice, 0 as qty, 0 as amtCmn\n"
    "from \n"
    "  TRN as t2\n"
    "where\n"
    "  t2.hsec > 0\n"
    "  and not exists (select 1 from TRN_INV i2 where i2.htrn = t2.htrn)\n";

// The account related to a portfolio.
inline constexpr const char* kQCpteTresoACCT =
    "select\n"
    "   hacctRel \n"
    "from\n"
    "   ACCT\n"
    "where\n"
    "   hacct = :hacct\n";

// The cash side of an investment transaction linked by a transfer.
inline constexpr const char* kQTrnParent =
    "select \n"
    "   t.htrn, t.hacct, t.hacctLink, t.dt, t.cs, t.amt, t.hcat, t.grftt, t.szId,\n"
    "   t.mMemo, t.lHcrncUser, t.amtUser, t.lHpay, t.hsec, t.frq, t.cFrqInst\n"
    "from\n"
    "  TRN_XFER x,\n"
    "  TRN t\n"
    "where\n"
    "  x.htrnFrom = :htrn\n"
    "  and t.htrn = x.htrnLink\n";

}  // namespace fvd
