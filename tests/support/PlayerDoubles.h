#pragma once
// The doubles that the real player loads from the test's in-process server.
#include "dshow/DShow.h"

// Appends a line to the file named by PVL_SOUND_OUTPUT_LOG, when set.
void AppendToDoublesLog(const char* line);

bool IsSubtitleFilterClass(REFCLSID clsid);
HRESULT CreateSubtitleFilter(REFCLSID clsid, IUnknown* outer, REFIID iid, void** object);

// The surround effects and the property page they name.
bool IsSurroundServerClass(REFCLSID clsid);
HRESULT GetSurroundClassObject(REFCLSID clsid, REFIID iid, void** object);
bool SurroundObjectsGone();
