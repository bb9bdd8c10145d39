import { ApiClient, systemClock } from './api-client'
import { authorizationHeader, createSessionInterceptor } from './session-interceptors'
import { settings } from './settings'

/** The client every endpoint module is built on. */
export const http = new ApiClient({ baseUrl: settings.apiBaseUrl })
http.requestInterceptors.push(authorizationHeader)
http.responseInterceptors.push(createSessionInterceptor(systemClock))
