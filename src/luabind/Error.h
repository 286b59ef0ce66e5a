#pragma once
// The errors of the binding layer: what host code catches, and what a bound member raises for
// a Lua argument of the wrong kind.
#include <stdexcept>
#include <string>

namespace luabind {

// A failure raised to host code (a chunk that does not compile, a dead callback).
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A Lua argument of the wrong kind; turned into "bad argument #n to 'member' (...)" where a
// member is known. Its own text is the refusal without the member.
class ArgError : public Error {
public:
    // `text`, when given, is the system's own wording, used in place of "<expected> expected".
    ArgError(int index, std::string expected, std::string got, std::string text = {})
        : Error(text.empty() ? expected + " expected, got " + got : text),
          index(index),
          expected(std::move(expected)),
          got(std::move(got)),
          text(std::move(text)) {}
    int index;  // 0 for a field or property value
    std::string expected;
    std::string got;
    std::string text;
};

}  // namespace luabind
