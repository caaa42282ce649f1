/*
 * Registers one temporary settings store shared by every test here.
 */
#include "support/settings_environment.h"

namespace {
const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new CTempSettingsEnvironment("cvl_document_dialogs_test"));
}  // namespace
