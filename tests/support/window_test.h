// Base fixture of the window tests: a fresh folder for the settings, data and
// temporary files of each test, and the scripted dialog service installed.
#pragma once

#include "platform/registry_store.h"
#include "tests/support/scripted_dialogs.h"

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <string_view>

class TForm1;

namespace nbx::test {

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A file of the test's folder holding `bytes`; returns its path.
    QString WriteFile(const QString& name, std::string_view bytes) const;
    QString PathOf(const QString& name) const;
    // The program's settings key in the test's settings file.
    RegistryKey SettingsKey() const;

    ScriptedDialogs* dialogs = nullptr;
    // Most window tests work on Windows-1251 documents with CR LF, in which
    // every character is one byte: the settings file says so before the
    // window starts. Tests of the settings file itself, and of the other
    // forms, start without it.
    bool eightBitNewDocuments = true;

  private:
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<DialogService> previousDialogs_;
};

// A window test on one main window, made with no file to open.
class MainWindowTest : public WindowTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<TForm1> form;
};

}  // namespace nbx::test
