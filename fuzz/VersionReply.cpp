// The version service's reply, read by VersionInfoData.FromJson. A reply either reads or fails
// with the reader's own error; one that reads, written back member by member, reads again to
// the same record.
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Reflection.h"
#include "startup/JsonRecord.h"
#include "startup/VersionInfoData.h"

namespace {

using startup::jsonrecord::IsOptional;
using startup::jsonrecord::IsShared;
using startup::jsonrecord::IsVector;

template <class T> nlohmann::json Write(const T& v);

template <class R> struct FieldWriter : engine::VisitorBase {
    const R& obj;
    nlohmann::json& out;
    FieldWriter(const R& o, nlohmann::json& j) : obj(o), out(j) {}
    template <class C, class M> void Field(std::string_view name, M C::*member) {
        out[std::string(name)] = Write(obj.*member);
    }
};

// Absent records and values are written as null, which the reader takes as "keep the default".
template <class T> nlohmann::json Write(const T& v) {
    if constexpr (std::is_same_v<T, bool> || std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) {
        return v;
    } else if constexpr (IsVector<T>::value) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& item : v) list.push_back(Write(item));
        return list;
    } else if constexpr (IsOptional<T>::value || IsShared<T>::value) {
        return v ? Write(*v) : nlohmann::json();
    } else {
        nlohmann::json j = nlohmann::json::object();
        FieldWriter<T> writer(v, j);
        engine::Describe<T>(writer);
        return j;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using startup::VersionInfoData;
    std::shared_ptr<VersionInfoData> record;
    try {
        record = VersionInfoData::FromJson(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const startup::jsonrecord::Error&) {
        return 0;  // any other exception escapes and is reported
    }
    if (!record) std::abort();
    nlohmann::json written = Write(*record);
    auto again = VersionInfoData::FromJson(written.dump());
    if (!again || Write(*again) != written) std::abort();
    return 0;
}
