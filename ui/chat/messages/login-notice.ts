// The browser and system a sign-in notice names, read from the user-agent text.

export function browserName(agent: string): string {
  if (agent.includes('Opera') || agent.includes('OPR')) return 'Opera'
  if (agent.includes('compatible') && agent.includes('MSIE')) return 'IE'
  if (agent.includes('Edge')) return 'Edge'
  if (agent.includes('Firefox')) return 'Firefox'
  if (agent.includes('Safari') && !agent.includes('Chrome')) return 'Safari'
  if (agent.includes('Chrome') && agent.includes('Safari')) return 'Chrome'
  return 'Unkonwn'
}

export function systemName(agent: string): string {
  return agent.includes('Mac OS') ? 'Mac OS' : 'Windows'
}
