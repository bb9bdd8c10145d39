// Whether the note view offers comments: a build setting, on in our builds (ui/.env) because the
// reference service stores comments; a deployment whose service does not can build without.
export const commentsEnabled = import.meta.env.VITE_NOTE_COMMENTS_ENABLED === 'true'
