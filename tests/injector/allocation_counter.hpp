#pragma once

// Number of allocations through operator new in this process so far.
int AllocationCount();
