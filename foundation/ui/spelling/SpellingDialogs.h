// Opening the engine's dialogs from a checked control (WM_SPELL_ENGINE codes
// 4, 5 and 6): each runs modally over `parent` with the engine's data.
#pragma once

#include <cstdint>

class QWidget;

namespace vantrel {

class SpellEngine;

// "Check Spelling": the dialog's result (IDCANCEL, or the engine's code 9).
intptr_t RunCheckSpellingDialog(QWidget* parent, SpellEngine& engine, void* data);
intptr_t RunDictionariesDialog(QWidget* parent, SpellEngine& engine, void* data);
intptr_t RunSpellOptionsDialog(QWidget* parent, SpellEngine& engine, void* data);

}  // namespace vantrel
