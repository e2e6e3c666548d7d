#pragma once

// The Threads setting of [Tavrin] in Tavrin.ini, in the host's plug-in configuration folder,
// as the host's own work in a job takes it (reading and writing model files, bulk work on
// geometry arrays), the same as the plug-ins: 1 when the file or the key is missing or holds
// anything but a count, 0 for the machine's count, else the count (at most 256).
int JobThreadsSetting();

// Threads asked for by the options of a model file's reading or writing: this one stands for
// the Threads setting.
constexpr int kThreadsSetting = -1;
