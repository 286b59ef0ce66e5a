// A built-in text table ("Text/" + table name): CR LF lines, three header lines, then key and
// text split at the first comma. Every key read must give back its text.
#include <cstdlib>
#include <string>

#include "startup/LocalizeLabel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using startup::LocalizeLabel;
    LocalizeLabel::mDict.clear();
    startup::LocalizeDataBase::AddTable(std::string(reinterpret_cast<const char*>(data), size));
    for (const auto& [key, text] : LocalizeLabel::mDict)
        if (LocalizeLabel::GetText(key) != text) std::abort();
    LocalizeLabel::mDict.clear();
    return 0;
}
