#pragma once
// Texts of the text tables used as formats: "{0}", "{1}"... take the arguments in order, "{{"
// and "}}" are braces. A table is data: a placeholder without its argument, or any brace that
// forms no item, is shown as it is written rather than failing the text.
#include <string>
#include <vector>

namespace loading {

std::string FormatText(const std::string& format, const std::vector<std::string>& args);

// The toolkit's link markup around a text: the address, yellow, the text underlined.
std::string LinkMarkup(const std::string& url, const std::string& text);

// The text as a person reads it on screen: the toolkit's colour, link, underline and style tags
// taken out.
std::string PlainText(const std::string& markup);

}  // namespace loading
