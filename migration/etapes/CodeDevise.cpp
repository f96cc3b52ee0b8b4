#include "migration/etapes/CodeDevise.h"

#include "data/JetQueryTexts.h"
#include "data/SourceQuery.h"
#include "migration/etapes/TexteRogne.h"

namespace fvd {

std::string CodeDevise(const SourceDatabase& src, int32_t hcrnc) {
    SourceQuery qRechCRNC(src, kQRechCRNC);   // closed by its destructor on every way out
    qRechCRNC.SetParam("hcrnc", hcrnc);
    qRechCRNC.Open();
    if (qRechCRNC.Eof()) return std::string();
    std::string iso = qRechCRNC.AsString("szIsoCode");
    qRechCRNC.Next();
    if (!qRechCRNC.Eof()) return std::string();   // an ambiguous handle is no currency either
    if (Rogne(iso).empty()) return std::to_string(hcrnc);
    return iso;
}

}  // namespace fvd
