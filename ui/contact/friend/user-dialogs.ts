// The user card and the user search, opened from anywhere in the page.
import { h } from 'vue'
import { openModal } from '../open-modal'
import UserCardModal from './UserCardModal.vue'
import UserSearchModal from './UserSearchModal.vue'

/** A new card per call: several may be open at once, each loading its user afresh. */
export function toShowUserInfo(userId: number): void {
  openModal((close) => h(UserCardModal, { userId, onClose: close }), {
    maskClosable: true,
    autoFocus: false,
  })
}

export function openUserSearch(): void {
  openModal(
    (close) => h(UserSearchModal, { onClose: close, onFound: (id: number) => toShowUserInfo(id) }),
    { maskClosable: true },
  )
}
