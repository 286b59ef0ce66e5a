#pragma once
// Whole text files in the cache folder's "Text/", among them one chat text per pair of players.
//
// File names come from scripts and from other players: a name that could leave "Text/" (empty,
// or holding '/', '\\', ".." or a NUL) is refused with an error line, reads as empty text and
// writes nothing. File-system failures reach the caller.
#include <optional>
#include <string>

namespace startup {

class NativeText {
public:
    // Empty text for a missing file. UTF-8 unless a byte-order mark says otherwise.
    static std::string ReadText(const std::string& fileName);
    // Nothing happens when `value` is missing. Written as UTF-8 without a byte-order mark.
    static void WriteText(const std::string& fileName, const std::optional<std::string>& value);
    static std::string ReadChatText(const std::string& playerID, const std::string& friendID);
    static void WriteChatText(const std::string& playerID, const std::string& friendID,
                              const std::optional<std::string>& value);

    // The folder of the text files: CACHE_ROOT + "Text/".
    static std::string Folder();
    // Whether a name stays one file inside the folder; `why` gets the reason when not.
    static bool SafeName(const std::string& fileName, std::string* why = nullptr);

    template <class V> static void Describe(V& v) {
        v.StaticMethod("ReadText", &NativeText::ReadText);
        v.StaticMethod("WriteText", &NativeText::WriteText);
        v.StaticMethod("ReadChatText", &NativeText::ReadChatText);
        v.StaticMethod("WriteChatText", &NativeText::WriteChatText);
    }
};

}  // namespace startup
