/* A stand-in for FreeTDS's libsybdb.so, built twice for the wrapper's load
   failures: without dbsqlok (SYBDB_NO_DBSQLOK), and with a dbinit that fails.
   Only the names matter: nothing but dbinit is ever called. */

#define STUB(name) \
    int name(void) { return 0; }

int dbinit(void) { return 0; /* FAIL */ }

STUB(tdsdbopen)
STUB(dbsettime)
STUB(dbsetlogintime)
STUB(dbloginfree)
STUB(dbgetuserdata)
STUB(dbuse)
STUB(dbcmd)
STUB(dbsqlexec)
STUB(dbresults)
STUB(dbnumcols)
STUB(dbcolname)
STUB(dbcoltype)
STUB(dbcollen)
STUB(dbbind)
STUB(dbnullbind)
STUB(dbnextrow)
STUB(dbcount)
STUB(dbhasretstat)
STUB(dbretstatus)
STUB(dbclose)
STUB(dblogin)
STUB(dberrhandle)
STUB(dbmsghandle)
STUB(dbsetlname)
STUB(dbsetlversion)
STUB(dbsetuserdata)
STUB(dbnumrets)
STUB(dbretdata)
STUB(dbretlen)
STUB(dbretname)
STUB(dbrettype)
STUB(dbconvert)
STUB(dbrpcinit)
STUB(dbrpcparam)
STUB(dbrpcsend)
#ifndef SYBDB_NO_DBSQLOK
STUB(dbsqlok)
#endif
