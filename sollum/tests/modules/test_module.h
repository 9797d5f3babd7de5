/*
 * test_module.h -- what the test modules and their tests agree on: the
 * servers of the good module and the document class it loads and saves.
 */
#ifndef TEST_MODULE_H
#define TEST_MODULE_H

/* The class of the documents the good module reads and writes. */
#define TESTDOC_CLASS "testdoc"
#define TESTDOC_GUID "6B0D0C5E-41A2-4C1B-9D33-5A0E7F1B2C01"
/* A document file starts with these four bytes. */
#define TESTDOC_MAGIC "TDOC"

#define TESTMOD_LOADER "tdoc.loader"
#define TESTMOD_SAVER "tdoc.saver"

/* Set to "1" to make the module's keep-loaded test answer non-zero. */
#define TESTMOD_KEEP_ENV "ZT_TESTMOD_KEEP"

/* The module sets this (with its TESTMOD_ID appended) to "1" while its
 * module object exists and to "0" once the host has released it. */
#define TESTMOD_LOADED_ENV "ZT_TESTMOD_LOADED"

#endif
