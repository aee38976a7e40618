// A host object for the web build's tests that writes down every call the
// game makes to the page, one line each, and answers as a test tells it.
#pragma once
#include <string>

// Replaces Module.host: modes and files are taken, no sample is known, no
// key is held, until the test says otherwise.
void installRecordingHost();
// The calls since the last take, one per line:
//   setMode W H FULL | setPalette HASH | present W H COUNTER HASH | copyKeys
//   loadSample NAME | playSample ID VOL PAN FREQ LOOP | stopSample ID
//   saveFile NAME LENGTH HASH | gameEnded STATUS | message TEXT
// HASH is the FNV-1a hash of the bytes handed over (fnv1a below).
std::string takeHostLog();
// What setMode, loadSample or saveFile return from now on.
void setHostAnswer(const char* call, int value);
// A key the player holds (nonzero) or lets go, by scancode.
void setHostKey(int scancode, int held);

unsigned fnv1a(const unsigned char* bytes, size_t length);
