#pragma once

// A run a signal stopped exits 128 + the signal's number (InterruptGuard::exitCode).
enum ExitCode { Success = 0, Failed = 1, UsageError = 2, ContentsWrong = 3 };
