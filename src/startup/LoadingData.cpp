#include "startup/LoadingData.h"

namespace startup {

bool LoadingData::forceBundle = false;

}  // namespace startup
