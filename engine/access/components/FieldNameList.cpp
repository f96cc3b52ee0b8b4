#include "engine/access/components/FieldNameList.h"

namespace fvd {

std::vector<std::string> SplitFieldNames(const std::string& names) {
    std::vector<std::string> out;
    std::string cur;
    // The appended ";" flushes the last entry. An entry of only blanks has no first non-blank
    // character and is skipped, while " Dt " gives "Dt".
    for (char c : names + ";") {
        if (c == ';') {
            size_t b = cur.find_first_not_of(" \t");
            size_t e = cur.find_last_not_of(" \t");
            if (b != std::string::npos) out.push_back(cur.substr(b, e - b + 1));
            cur.clear();
        } else {
            cur += c;
        }
    }
    return out;
}

}  // namespace fvd
