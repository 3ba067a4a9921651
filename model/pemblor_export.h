#ifndef PEMBLOR_EXPORT_H_
#define PEMBLOR_EXPORT_H_

// The library is built with hidden visibility; only what carries this macro
// is part of its binary interface.
#define PEMBLOR_API __attribute__((visibility("default")))

#endif
