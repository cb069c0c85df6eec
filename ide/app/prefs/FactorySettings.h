// The factory values of the settings records: what a record is when it is missing or unusable, in
// the settings file or in a project, for projects of older formats, and after "Factory Settings".
#pragma once

#include <span>

#include "ide/app/prefs/SettingsRecords.h"

void EditorPrefsDefaults(EditorPrefs* prefs);
void FontPrefsDefaults(FontPrefs* prefs);
void AppEditorPrefsDefaults(AppEditorPrefs* prefs);
void SyntaxStyleDefaults(SyntaxStyle* style);
void SyntaxPrefsDefaults(SyntaxPrefs* prefs);
void PrivatePrefsDefaults(PrivatePrefs* prefs);
void BuildExtrasPrefsDefaults(BuildExtrasPrefs* prefs);
void AccessPathsPrefsDefaults(AccessPathsPrefs* prefs);
// The record and a new copy of the factory rows, which replaces what `rows` held.
void TargetDefaults(Target* target, TargetBlock* rows);
void OpenSelectionPrefsDefaults(OpenSelectionPrefs* prefs);

// The records of older projects.
void ProjectPrefsDefaults(ProjectPrefs* prefs);
void LanguagePrefsDefaults(LanguagePrefs* prefs);
void WarningsPrefsDefaults(WarningsPrefs* prefs);
void ProcessorPrefsDefaults(ProcessorPrefs* prefs);
void LinkerPrefsDefaults(LinkerPrefs* prefs);
void PEFPrefsDefaults(PEFPrefs* prefs);

// The factory target table, in the host's order.
std::span<const TargetRec> FactoryTargetRows();
// The factory system access paths, and the one project path "{project}".
std::span<const AccessPathData> FactorySystemAccessPaths();
const AccessPathData& FactoryProjectAccessPath();
