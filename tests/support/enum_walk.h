// What a collection's _NewEnum hands out: an enumerator of its own, never the collection itself.
#pragma once

#include <gtest/gtest.h>

#include "platform/automation/com.h"

inline void ExpectWalkOfItsOwn(IUnknown* walk, IUnknown* collection) {
    ASSERT_NE(walk, nullptr);
    EXPECT_NE(walk, collection);
    auto* e = QueryInterfaceAs<IEnumVARIANT>(walk, IID_IEnumVARIANT);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Reset(), S_OK);
    e->Release();
}
