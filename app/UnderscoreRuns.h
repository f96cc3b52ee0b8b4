// Keyboard help for masked fields such as "12/__/____": Ctrl+Right and Ctrl+Left jump to the
// next or previous run of "_" and select it. Pure text logic; TfAnc applies it to widgets.
// No result means no run was found and the key belongs to the control.
#pragma once

#include <QString>

#include <optional>

namespace fvd {

struct TextSelection {
    int start = 0;
    int length = 0;
    bool operator==(const TextSelection&) const = default;
};

// The run of "_" starting at the first "_" after the selection.
std::optional<TextSelection> NextUnderscoreRun(const QString& text, TextSelection selection);
// The run of "_" ending at the last "_" before the selection start.
std::optional<TextSelection> PreviousUnderscoreRun(const QString& text, TextSelection selection);

}  // namespace fvd
