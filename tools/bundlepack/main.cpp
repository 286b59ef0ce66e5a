// bundlepack: turns a content folder into a group's bundles, its manifest bundle and the
// "Build/assetsHash" table of the bundles that ship inside the app.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "bundlepack/BundlePack.h"

namespace {
int Usage() {
    std::fprintf(stderr,
                 "usage: bundlepack --content DIR --out DIR --group NAME [--assets-hash FILE]\n"
                 "                  [--streaming DIR] [--stamp FILE]\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    bundlepack::GroupOptions o;
    std::string stamp;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Every option takes a value, so arguments are used up in pairs. An option in last place
        // ends in the usage text, and one given twice keeps its later value.
        if (i + 1 >= argc) return Usage();
        std::string v = argv[++i];
        if (a == "--content") o.contentDir = v;
        else if (a == "--out") o.outDir = v;
        else if (a == "--group") o.group = v;
        else if (a == "--assets-hash") o.assetsHashPath = v;
        else if (a == "--streaming") o.streamingDir = v;
        else if (a == "--stamp") stamp = v;
        else return Usage();
    }
    if (o.contentDir.empty() || o.outDir.empty() || o.group.empty()) return Usage();
    bundlepack::GroupResult result;
    std::string error;
    if (!bundlepack::PackGroup(o, result, &error)) {
        std::fprintf(stderr, "bundlepack: %s\n", error.c_str());
        // Exit status 1 means that packing failed, while 2, from Usage, means that the command
        // line was wrong.
        return 1;
    }
    for (const auto& b : result.bundles)
        std::printf("%s %s%s\n", b.hash.ToString().c_str(), b.name.c_str(), b.shipped ? " (shipped)" : "");
    // Reached only after PackGroup has succeeded, so a failed run leaves an older stamp untouched.
    // The content is the number of bundles, the manifest bundle included.
    if (!stamp.empty()) std::ofstream(stamp) << result.bundles.size() << "\n";
    return 0;
}
