#pragma once
// A TCP listener on port 12345 that Lua can start; it never accepts a connection.
#include <cstdint>

namespace netengine {

class NTCPListener {
public:
    static constexpr uint16_t Port = 12345;

    NTCPListener();
    ~NTCPListener();
    NTCPListener(const NTCPListener&) = delete;
    NTCPListener& operator=(const NTCPListener&) = delete;

    // Throws std::runtime_error when the port cannot be bound.
    void Start();
    bool listening() const { return _lis >= 0; }

    template <class V> static void Describe(V& v) {
        v.template Constructor<>();
        v.Method("Start", &NTCPListener::Start);
    }

private:
    int _lis = -1;
};

}  // namespace netengine
