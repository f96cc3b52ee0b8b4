// The program's about box: what the converter does, its version, the rights holder and
// how to reach the maker, and the memory figures of TfAbout. Shown modally by the wizard.
#pragma once

#include "app/TfAbout.h"

namespace fvd {

class TfApropos : public TfAbout {
    Q_OBJECT
public:
    explicit TfApropos(QWidget* parent = nullptr);
};

}  // namespace fvd
