// Stand-in until the metadata browser's snoopers arrive with the browser work: nobody listens.
#include "SnooperHub.h"

__attribute__((weak)) void SnooperHub::postSettingsChanged(const AssetPtr<SettingsAsset>&,
                                                           const AssetPtr<VersionAsset>&, Settings*)
{
}
