/*
 * Declares the static, stateless interface through which scripts query and steer the running app,
 * together with the enums it answers in. Describe lists the members for a visitor V, which decides
 * what to do with each of them. Apart from the frame rate the properties are read-only, and
 * OpenURL and Quit are exposed as methods.
 */
#pragma once
// Facts about the running app, as scripts see them.
#include <string>

namespace engine {

// The values are explicit and have gaps, so a new platform needs its own number. platform()
// produces only 8, 11 and 13.
enum class RuntimePlatform : int { OSXEditor = 0, OSXPlayer = 1, WindowsPlayer = 2, WindowsEditor = 7, IPhonePlayer = 8, Android = 11, LinuxPlayer = 13 };

// Chinese (6) is separate from ChineseSimplified (40) and ChineseTraditional (41), so a test for
// one does not match the others. Unknown is also the answer for a name the lookup does not
// recognise.
enum class SystemLanguage : int {
    Arabic = 1, Chinese = 6, Dutch = 9, English = 10, French = 14, German = 15, Indonesian = 19, Italian = 20,
    Japanese = 21, Korean = 22, Portuguese = 28, Russian = 30, Spanish = 34, Thai = 36, Turkish = 37,
    Norwegian = 26, Swedish = 35, Vietnamese = 39, ChineseSimplified = 40, ChineseTraditional = 41, Unknown = 42,
};

// internetReachability() casts a stored int to this type, so renumbering would change what
// existing values mean.
enum class NetworkReachability : int { NotReachable = 0, ReachableViaCarrierDataNetwork = 1, ReachableViaLocalAreaNetwork = 2 };

// The engine's spelling of a language ("English", "ChineseSimplified").
const char* SystemLanguageName(SystemLanguage language);

class Application {
public:
    static std::string persistentDataPath();
    static std::string streamingAssetsPath();
    static std::string dataPath();
    static std::string version();
    static std::string identifier();
    static std::string productName();
    static RuntimePlatform platform();
    static SystemLanguage systemLanguage();
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);
    static bool isPlaying();
    static bool isMobilePlatform();
    static NetworkReachability internetReachability();
    static std::string absoluteURL();
    // Hands the URL to the device's handler for it; headless, the console records it.
    static void OpenURL(const std::string& url);
    // Asks the host to end the frame loop; quit callbacks run before the process ends.
    static void Quit();

    // A property passes its getter and then its setter, nullptr where there is none. A member
    // added to the class stays invisible to visitors until it is listed here.
    template <class V> static void Describe(V& v) {
        v.StaticProperty("persistentDataPath", &Application::persistentDataPath, nullptr);
        v.StaticProperty("streamingAssetsPath", &Application::streamingAssetsPath, nullptr);
        v.StaticProperty("dataPath", &Application::dataPath, nullptr);
        v.StaticProperty("version", &Application::version, nullptr);
        v.StaticProperty("identifier", &Application::identifier, nullptr);
        v.StaticProperty("productName", &Application::productName, nullptr);
        v.StaticProperty("platform", &Application::platform, nullptr);
        v.StaticProperty("systemLanguage", &Application::systemLanguage, nullptr);
        v.StaticProperty("targetFrameRate", &Application::targetFrameRate, &Application::SetTargetFrameRate);
        v.StaticProperty("isPlaying", &Application::isPlaying, nullptr);
        v.StaticProperty("isMobilePlatform", &Application::isMobilePlatform, nullptr);
        v.StaticProperty("internetReachability", &Application::internetReachability, nullptr);
        v.StaticProperty("absoluteURL", &Application::absoluteURL, nullptr);
        v.StaticMethod("OpenURL", &Application::OpenURL);
        v.StaticMethod("Quit", &Application::Quit);
    }
};

}  // namespace engine
