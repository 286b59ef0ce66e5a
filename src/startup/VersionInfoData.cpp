/*
 * Parses the reply text into a shared record through jsonrecord, passing the record's type name
 * along.
 */
#include "startup/VersionInfoData.h"

#include "startup/JsonRecord.h"

namespace startup {

std::shared_ptr<VersionInfoData> VersionInfoData::FromJson(const std::string& json) {
    return jsonrecord::FromText<VersionInfoData>(json, "VersionInfoData");
}

}  // namespace startup
