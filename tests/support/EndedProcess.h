#pragma once

// The number of a process that has ended: a child reaped at once.
int endedProcess();
