// The first registrations of the library's namespaces may come from several threads at once.
#include "Options/XmpNamespaces.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

// Eight threads, each with its own meta object, call registerXMP at the same moment, so the only
// thing they share is what registration itself fills.
TEST(XmpNamespaces, ConcurrentFirstCallsFillTheSchemaTableOnce)
{
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([] {
            TXMPMeta<XQString> meta;
            registerXMP(meta);
        });
    // Every thread is joined before the checks, which read g_schemas without a lock.
    for (auto& t : threads)
        t.join();
    // Eight is the number of prefixes in the schema table and only happens to equal the thread
    // count.
    EXPECT_EQ(g_schemas.size(), 8);
    EXPECT_EQ(QString(g_schemas.value(BString("dc"))), QString(lmvxmp::kNsDublinCore));

    const char* own[] = {kXmpNsDigitalMasterFile, kXmpNsPrivateCameraProperties, kXmpNsDigitalMasterFileVersion,
                         kXmpNsDorrinToplevel,    kXmpNsDorrinPrivate,           kXmpNsDorrinSettings,
                         kXmpNsDorrinOpt,         kXmpNsDorrinLayers,            kXmpNsDorrinRegions,
                         kXmpNsDorrinHistory};
    const char* prefixes[] = {"dmf:", "cprops:", "dmfversion:", "dor:", "dorp:", "bset:", "bopt:", "blay:", "breg:", "bhis:"};
    // The two arrays run in parallel, so entry i of one belongs to entry i of the other. The
    // expected prefix includes its colon.
    for (int i = 0; i < 10; ++i) {
        XQString prefix;
        ASSERT_TRUE(TXMPMeta<XQString>::GetNamespacePrefix(own[i], &prefix)) << own[i];
        EXPECT_EQ(prefix.value(), prefixes[i]);
        EXPECT_TRUE(QString(own[i]).startsWith(kXmpNamespaceBase));
    }
    for (const char* standard : {lmvxmp::kNsIptcCore, lmvxmp::kNsXmpBasic, lmvxmp::kNsPhotoshop, lmvxmp::kNsLightroom,
                                 lmvxmp::kNsXmpRights}) {
        XQString prefix;
        EXPECT_TRUE(TXMPMeta<XQString>::GetNamespacePrefix(standard, &prefix)) << standard;
    }
}
