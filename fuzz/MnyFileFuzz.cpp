// Fuzz target: any bytes given as a Money file, opened without and with a password, must be
// read to the end or refused with MnyError; anything else (a crash, another exception, a
// hang) is a fault.
#include "fuzz/MnyFileFuzz.h"

#include "converter/MnyDatabase.h"
#include "converter/MnyError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Without and with a password: a password takes the reader through the deciphering of
    // the pages as well.
    for (const char* password : {"", kFuzzPassword}) {
        try {
            fvd::MnyDatabase db(fvd::MnyFile::FromBytes(std::vector<uint8_t>(data, data + size), password));
            for (const auto& table : db.tables()) {
                try {
                    auto def = db.Definition(table);
                    db.Scan(def, [](const std::vector<fvd::MnyValue>&) {});
                } catch (const fvd::MnyError&) {
                    // A damaged table must not stop the others from being tried.
                }
            }
        } catch (const fvd::MnyError&) {
        }
    }
    return 0;
}
