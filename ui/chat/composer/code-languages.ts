// The languages a code message may be written in: label shown, key sent.
export const CODE_LANGUAGES = [
  { label: 'PHP', value: 'php' },
  { label: 'Java', value: 'java' },
  { label: 'Python', value: 'python' },
  { label: 'Golang', value: 'go' },
  { label: 'JavaScript', value: 'javascript' },
  { label: 'TypeScript', value: 'typescript' },
  { label: 'Json', value: 'json' },
  { label: 'Sql', value: 'sql' },
  { label: 'Rust', value: 'rust' },
  { label: 'Markdown', value: 'markdown' },
  { label: 'Nginx', value: 'nginx' },
  { label: 'Yaml', value: 'yaml' },
  { label: 'Protobuf', value: 'protobuf' },
  { label: 'Shell', value: 'shell' },
  { label: 'Makefile', value: 'makefile' },
  { label: 'Ini', value: 'ini' },
]
