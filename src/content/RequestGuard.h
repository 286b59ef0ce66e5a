#pragma once
// Completes a request that its routine could not finish because the routine's owner was
// destroyed, so a caller waiting on it is always answered.
#include <memory>
#include <string>

#include "content/AssetBundleGroup.h"

namespace content {

struct CompleteOnExit {
    std::shared_ptr<AssetBundleGroup::Request> req;
    std::string why;
    ~CompleteOnExit() {
        if (req && !req->isDone) {
            req->userValue = why;
            req->NotifyDone({}, false);
        }
    }
};

}  // namespace content
