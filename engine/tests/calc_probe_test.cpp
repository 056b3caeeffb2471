/*
 * Prints what the statistics pass finds on four photographs, each as it is and with a warm cast,
 * for reading by eye. Its only check is that each photograph has a width; a result below 4 is a
 * code, which is printed in place of the record's fields.
 */
#include <gtest/gtest.h>
#include "Calculate.h"
#include "calc_test_photo.h"
#include <cstdio>
using namespace calctest;
TEST(Probe, Photos) {
  const char* names[] = {"astronaut.png","coffee.png","chelsea.png","camera.png"};
  for (const char* n : names) {
    Rgb8 img = photo(n);
    // This colour photograph is turned grey first, so that any cast in it comes from the factors
    // below.
    if (std::string(n) == "chelsea.png") for (size_t i = 0; i < img.rgb.size(); i += 3) { int l = (img.rgb[i]*299 + img.rgb[i+1]*587 + img.rgb[i+2]*114)/1000; img.rgb[i]=img.rgb[i+1]=img.rgb[i+2]=l; }
    ASSERT_GT(img.width, 0) << n;
    for (int cast = 0; cast < 2; ++cast) {
      Blob8 b(img, 1.0f, cast ? 0.85f : 1.0f, cast ? 0.7f : 1.0f);
      void* r = CalcImageBlobParam(&b.blob, 0x80, 1, nullptr, nullptr, 4);
      if ((intptr_t)r < 4) { printf("%s cast=%d code %ld\n", n, cast, (long)(intptr_t)r); continue; }
      auto* p = (LVIMAGEPARAM*)r;
      printf("%s cast=%d sw=%d found %d%d%d%d", n, cast, p->iStaticWhite, p->bTintFound[0],p->bTintFound[1],p->bTintFound[2],p->bTintFound[3]);
      for (int m=0;m<4;++m) printf(" [%.4f %.4f %.4f]", p->fTintGain[m][0],p->fTintGain[m][1],p->fTintGain[m][2]);
      printf(" str %d %d %d white %d\n", p->iExposureStrength[0][0],p->iExposureStrength[1][0],p->iExposureStrength[2][0], p->iWhiteLevel[0]);
      free(p);
    }
  }
}
