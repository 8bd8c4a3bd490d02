// The transfer library's card-callback entry points, looked up by name as a
// client does: what was registered comes back, and a null callback ends the
// watching.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include "Cardwiz/CardwizApi.h"

namespace {

void OnCard(int32_t, int32_t) {}

TEST(CardwizLibraryCallback, RegisteredCallbackComesBackAndNullEndsIt) {
  void* library = dlopen(CARDWIZ_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto reg = reinterpret_cast<PFN_DSCWREGISTERCALLBACK>(dlsym(library, cardwiz::kRegisterCallBack));
  auto get = reinterpret_cast<PFN_DSCWGETCALLBACK>(dlsym(library, cardwiz::kGetCallBack));
  ASSERT_TRUE(reg && get);
  ASSERT_EQ(reg(&OnCard, 42), 1);
  DSCW_CARD_CALLBACK callback = nullptr;
  int32_t value = 0;
  EXPECT_EQ(get(&callback, &value), 42);
  EXPECT_EQ(callback, &OnCard);
  EXPECT_EQ(value, 42);
  ASSERT_EQ(reg(nullptr, 0), 1);
  EXPECT_EQ(get(&callback, nullptr), 0);
  EXPECT_EQ(callback, nullptr);
  dlclose(library);
}

}  // namespace
