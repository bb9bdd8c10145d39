// Deployment settings of the interface. The service and the desktop shell serve their own copy
// of this file; this one only makes sure the object exists so the build-time values apply.
window.__QUORIL_SETTINGS__ = window.__QUORIL_SETTINGS__ || {}
